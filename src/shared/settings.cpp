#include "shared/settings.h"

namespace kivo {

SharedSettings& shared_settings() {
    static SharedSettings settings;
    return settings;
}

}  // namespace kivo
