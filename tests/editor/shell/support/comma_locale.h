// The comma-locale switch of all test programs, under its older name.
#pragma once

#include "tests/support/comma_locale.h"
