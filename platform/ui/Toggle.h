#pragma once
// An on/off switch: a click flips it; `graphic` (the check mark) is enabled only while on.
#include "Selectable.h"
#include "platform/core/Delegate.h"

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Graphic* graphic = nullptr;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnEnable() override;

private:
    void Set(bool on, bool notify);
    void UpdateVisuals();

    bool isOn_ = false;
};
