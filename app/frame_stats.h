// Frame-time statistics (`valdrin --stats`) and the periodic monitor line of long
// runs (`valdrin --monitor N`, read by tools/soak.sh).
#pragma once

struct Engine;

void enableFrameStats(bool on);
// Every `seconds` seconds one line on standard error with the frame times and the
// GL objects alive; 0 switches it off.
void enableMonitor(int seconds);
// Called after every swap.
void recordSwap(Engine& e);
// At shutdown: frames, median and 95th-percentile frame time of the last 5 seconds,
// time to the first frame.
void printFrameStats();
// GL texture and display-list names alive, asked of GL itself (names 1 to 16384), so a
// leak anywhere shows. Costs thousands of GL calls: for a monitor line, not every frame.
int liveGlTextures();
int liveGlLists();
