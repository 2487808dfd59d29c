#include "UIFXTestSupport.h"
