#include "rs232/ResetPolicy.h"

namespace tavlik {

bool ResetPolicy::Reset(CRs232& port, const std::function<void(const std::string&)>& tell)
{
    if (pulse_.Lines == 0 || !port.hCom || port.Environment().Time == nullptr)
        return false;
    const std::string refused = PulseResetLines(*port.hCom, *port.Environment().Time, pulse_);
    if (refused.empty())
        return true;
    if (!refusalTold_ && tell) {
        refusalTold_ = true;
        tell(refused);
    }
    return false;
}

} // namespace tavlik
