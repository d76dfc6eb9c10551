#pragma once
// Opens a web address with the system, as a phone opens a store page. On this desktop it starts the
// opener program (setting "services.url_opener", by default xdg-open) without a shell, the address as
// its one argument; without one, or for an address that is not http(s), it writes one line instead.
#include <string>
#include <string_view>

class UrlOpener {
public:
    // True when the opener was started for `url`.
    static bool OpenURL(std::string_view url);
    // The last address handed to the opener or refused (tests).
    static std::string LastUrl();
};
