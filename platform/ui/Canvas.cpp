/*
 * Works out how many screen pixels one canvas unit takes, and walks UI trees for code that draws
 * or hit-tests them. scaleFactor keeps its result beside the inputs it came from, and size divides
 * the screen by it. DrawOrder gathers the canvases that pass drawn and sorts them; Walk then
 * descends one tree, narrowing the clip rect at masks on the way.
 */
#include "Canvas.h"

#include "RectMask2D.h"
#include "RectTransform.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"

#include <algorithm>
#include <cmath>

float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const int width = Screen::width(), height = Screen::height();
    // The inputs are public fields and the live screen size, which can change without a call here,
    // so they are compared with the cached ones rather than tracked by a flag.
    Scaling& c = scaling_;
    if (c.width == width && c.height == height && c.reference == referenceResolution &&
        c.match == matchWidthOrHeight && c.minAspect == minAspect)
        return c.factor;
    // Blend in log space so that a width twice as large and a height half as large cancel out.
    float logWidth = std::log2(static_cast<float>(width) / referenceResolution.x);
    float logHeight = std::log2(static_cast<float>(height) / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With a 1280 x 720 reference, a 2560 x 720 screen and match 0.5, the logs are 1 and 0, the
    // blend is 0.5 and the factor about 1.41.
    float factor = std::exp2(logWidth + (logHeight - logWidth) * match);
    // With reference height 720, minAspect 1.5 and a 900 x 900 screen, the factor is capped at 900
    // / 1080, about 0.83, so the canvas is 1080 units wide.
    if (minAspect > 0 && height > 0 && static_cast<float>(width) < minAspect * static_cast<float>(height))
        factor = std::min(factor, static_cast<float>(width) / (referenceResolution.y * minAspect));
    c = {width, height, referenceResolution, matchWidthOrHeight, minAspect, factor};
    return c.factor;
}

Vector2 Canvas::size() const {
    float s = scaleFactor();
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

bool Canvas::drawn() const {
    if (!enabled() || destroyed() || !gameObject()->activeInHierarchy()) return false;
    // Starts at the parent so that the canvas does not find itself. A disabled canvas above counts
    // too, so a nested one does not become a root when its outer canvas is switched off.
    for (const Transform* t = gameObject()->transform().parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

std::vector<Canvas*> Canvas::DrawOrder() {
    std::vector<Canvas*> out;
    for (Canvas* c : GameObject::FindObjectsOfType<Canvas>())
        if (c->drawn()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

namespace {

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rects that do not overlap give a zero size instead of a negative one.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The clip is passed by value, so a mask narrows it for its own object and subtree while siblings
// keep the parent's clip.
void WalkTree(GameObject& go, Rect clip,
              const std::function<void(GameObject& object, const Rect& screenClip)>& visit) {
    if (auto* mask = go.GetComponent<RectMask2D>(); mask && mask->enabled())
        clip = Intersect(clip, RectTransform::ScreenRectOf(go));
    visit(go, clip);
    Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& child = *t.GetChild(i)->gameObject();
        if (child.destroyed() || !child.activeInHierarchy()) continue;
        if (auto* nested = child.GetComponent<Canvas>(); nested && !nested->enabled()) continue;
        WalkTree(child, clip, visit);
    }
}

}  // namespace

void Canvas::Walk(const std::function<void(GameObject& object, const Rect& screenClip)>& visit) const {
    Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    WalkTree(*gameObject(), screen, visit);
}
