#pragma once
// The rubber-band rectangle of the screen-capture window: a plain rectangle tracker.
#include "controls/rect_tracker.h"

class CCaptureTracker : public CRectTracker {
public:
    ~CCaptureTracker() override;
};
