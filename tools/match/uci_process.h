#pragma once
// The child-process UCI client now lives with the rest of the UCI text in the core.
#include "board/uci/uci_process.h"
