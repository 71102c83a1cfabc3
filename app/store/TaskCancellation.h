#pragma once

// The store's tasks share core's cancel flag.
#include "core/model/TaskCancellation.h"
