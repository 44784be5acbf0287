#include "shell/handlers.hpp"

#include <gtest/gtest.h>
