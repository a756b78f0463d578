#pragma once

#include "support/TestFiles.h"

namespace tavlik::sim::testing {

using TempDirectory = tavlik::test::TempDir;

} // namespace tavlik::sim::testing
