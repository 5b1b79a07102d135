/*
 * Defines the tracker's destructor and adds no behaviour to the base.
 */
#include "controls/capture_tracker.h"

CCaptureTracker::~CCaptureTracker() = default;
