#pragma once
// The progression's developer verbs for runs with --probe (`kvorn --probe FILE`):
//   FRAME progression               starts the profiles as the game's start-up does (the profile
//                                   manager with its script functions, the program's profile
//                                   listener on the progression state); their saves are written
//                                   when the run ends
//   FRAME medal MISSION KEY [D]     earns the medal KEY of MISSION at difficulty D (default 0) in
//                                   the active profile, as a won mission does; no script function
//                                   earns medals, so checks from outside earn them here
// Answers are logged as "Probe program: ..." lines.
void RegisterProgressionProbeVerbs();
