#include "json/reader.h"
