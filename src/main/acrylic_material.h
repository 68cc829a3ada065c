#pragma once
// The material record lives with the themes, which build it; the back end
// here only draws it.
#include "ui/theme/acrylic_material.h"
