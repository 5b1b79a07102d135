#pragma once
// Raised while a list of users is being refilled or changed; chat windows and send jobs do not send
// while it is above 0. User-interface thread only.
extern int ListUpdateCount;
