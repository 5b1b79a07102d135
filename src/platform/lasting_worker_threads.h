#pragma once
// Qt paints large areas and converts large pictures on its global pool's threads, starting them when
// needed and ending them after 30 s idle. A thread that starts when a peer's receives, connections or
// files have taken every descriptor finds none for its event loop's wake-up, and the library under the
// event loop then ends the program.

// Starts the pool's threads while descriptors are free and keeps them for the whole run. Called once,
// after the application object exists.
void StartLastingWorkerThreads();
