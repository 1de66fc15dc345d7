// The Windows host's one table from a system error number (GetLastError) to
// a host result. Declared apart from host.h so that the host's own tests can
// check the table; it needs no Windows header.
#pragma once

#include <cstdint>

#include "host/host.h"

HostResult host_result_of_system_error(std::uint32_t error);
