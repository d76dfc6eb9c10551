#pragma once
// Entry functions of the relay and match message fuzz targets. libFuzzer calls them from the fuzz_* programs;
// the regression test calls them over the committed corpus in every normal build.
#include <cstddef>
#include <cstdint>

// The relay client's receive path: datagrams and stream bytes in any order, with a handler that reads
// the relayed bytes, and sends in between.
void FuzzRelayClient(const uint8_t* data, size_t size);
// The relay's room logic: datagrams from four endpoints, three streams, time, control calls; two
// members are joined first so that their tokens make messages reach the member paths.
void FuzzRelayServer(const uint8_t* data, size_t size);
// The control channel's request lines.
void FuzzRelayControl(const uint8_t* data, size_t size);
// The stream framer: chunks of raw bytes, or of whole frames with the fuzzer's bodies, checked
// against the stream read as a plain queue of bytes.
void FuzzStreamFramer(const uint8_t* data, size_t size);
// The match message parser: a source (direction, sender, the room's members) and the message bytes; what
// it accepts must write back and parse again as the same record.
void FuzzMatchMessages(const uint8_t* data, size_t size);
// The backend client's reading of received texts, one per line (an empty line ends a frame), with a
// result awaited for every method and a listener on every event.
void FuzzRpcClient(const uint8_t* data, size_t size);
// The backend's reading of call texts: lines of one connection, optionally signed in first.
void FuzzRpcServer(const uint8_t* data, size_t size);
