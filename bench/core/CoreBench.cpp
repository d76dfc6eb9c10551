// Frame cost of the runtime against the floor it cannot beat: a plain loop of virtual calls doing the
// same work. Both figures are per component update.
#include "Ratio.h"
#include "platform/core/Runtime.h"

#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 1000;
constexpr int kComponentsPerObject = 3;
constexpr int kComponents = kObjects * kComponentsPerObject;

struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};

int64_t g_sink = 0;

struct PlainCounter final : Plain {
    int64_t n = 0;
    void Update() override { g_sink += ++n; }
};

class Counter final : public Component {
public:
    int64_t n = 0;
    void Update() override { g_sink += ++n; }
};

// The same virtual call on objects as large as a component, to tell the runtime's own overhead from
// the cost of visiting more memory.
struct PlainComponentSized final : Plain {
    int64_t n = 0;
    char padding[sizeof(Counter) - sizeof(Plain) - sizeof(int64_t)];
    void Update() override { g_sink += ++n; }
};

void PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Plain>> items;
    for (int i = 0; i < kComponents; ++i) items.push_back(std::make_unique<PlainCounter>());
    for (auto _ : state) {
        for (auto& p : items) p->Update();
        benchmark::DoNotOptimize(g_sink);
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()) * kComponents);
}
BENCHMARK(PlainVirtualLoop);

void PlainComponentSizedLoop(benchmark::State& state) {
    std::vector<std::shared_ptr<Plain>> items;
    for (int i = 0; i < kComponents; ++i) items.push_back(std::make_shared<PlainComponentSized>());
    for (auto _ : state) {
        for (auto& p : items) p->Update();
        benchmark::DoNotOptimize(g_sink);
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()) * kComponents);
}
BENCHMARK(PlainComponentSizedLoop);

void RuntimeFrame(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < kObjects; ++i) {
        GameObject* go = GameObject::Create("object");
        for (int c = 0; c < kComponentsPerObject; ++c) go->AddComponent<Counter>();
    }
    engine.RunFrame();  // Start everything
    for (auto _ : state) {
        engine.RunFrame();
        benchmark::DoNotOptimize(g_sink);
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()) * kComponents);
}
BENCHMARK(RuntimeFrame);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"RuntimeFrame", "PlainVirtualLoop"}, {"RuntimeFrame", "PlainComponentSizedLoop"}});
}
