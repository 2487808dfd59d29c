#include "framework/MissionDetails.h"

MissionDetails StageMissionInfo;

nString* MissionDetails::Medal(int index) {
    switch (index) {
        case 0:
            return &medals_0;
        case 1:
            return &medals_1;
        case 2:
            return &medals_2;
        case 3:
            return &medals_3;
        default:
            return nullptr;
    }
}
