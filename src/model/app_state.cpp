#include "model/app_state.h"

namespace pellory {

std::int32_t refreshIntervalSeconds(std::int32_t updateInterval) {
    static constexpr std::int32_t kSeconds[] = {300, 600, 900, 1800, 3600, 7200, 10800};
    if (updateInterval < 0 || updateInterval > 6)
        return 900;
    return kSeconds[updateInterval];
}

} // namespace pellory
