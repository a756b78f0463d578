#pragma once
// A job that reaches up into the window: the layer check must refuse it.
#include "jobs/Jobs.h"
#include "ui/CTavlikDlg.h"
