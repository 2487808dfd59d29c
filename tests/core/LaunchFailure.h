#pragma once
// Makes the next count thread launches by engine code fail with EAGAIN.
void FailNextThreadLaunches(int count);
