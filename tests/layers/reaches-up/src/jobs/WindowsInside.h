#pragma once
// A job that includes Windows' own header outside a win32/ folder: the check must refuse it.
#include <windows.h>
