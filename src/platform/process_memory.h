#pragma once
// Hands memory that the process no longer uses back to the system, after heavy operations.
void TrimWorkingSet();
