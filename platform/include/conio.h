// C runtime console and port functions: only the port I/O is provided.
#pragma once

#include <winplat/portio.h>
