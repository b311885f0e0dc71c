// placeholder
#include "ui/skin_file.h"
#include "tools/skinwriter/skin_writer.h"
#include <gtest/gtest.h>
// A default-constructed SkinFile, given no data, must report itself as not valid.
TEST(SkinFile, Builds) { EXPECT_FALSE(skinner::SkinFile().is_valid()); }
