#pragma once
// Draws the retained UI (platform/ui) with Dear ImGui draw lists: every drawn canvas of the loaded
// scenes in sortingOrder, each active graphic in hierarchy order, children of a RectMask2D clipped to
// it. Sprites are drawn from their recipes (UiSprites) with draw-list primitives; an empty sprite, or
// one with no recipe (with one warning), draws as a plain rectangle. Call between ImGui::NewFrame and
// ImGui::Render; the draw list's coordinates are ImGui's (top-left origin, y down), in the same pixels as
// Screen.
struct ImDrawList;
struct ImFont;

class UiPainter {
public:
    // `font`: the text font (null: ImGui's current font); `boldFont`: for bold texts (null: `font`
    // drawn twice, a pixel apart).
    static void Paint(ImDrawList& drawList, ImFont* font, ImFont* boldFont = nullptr);
};
