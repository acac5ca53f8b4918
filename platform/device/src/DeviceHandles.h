#pragma once

#include <memory>

#include "ravel_device.h"
#include "SimDevice.h"
#include "TransferTask.h"

// What the opaque handles of the C interface stand for. A device handle is the simulated
// device itself, which the lab keeps for the life of the process.

struct devt_info_private
{
    std::shared_ptr<ravel::SimDevice> device;
};

struct devt_backup_private
{
    explicit devt_backup_private(std::shared_ptr<ravel::SimDevice> device)
        : task(std::move(device))
    {
    }
    ravel::TransferTask task;
};

struct devt_utility_private
{
    std::shared_ptr<ravel::SimDevice> device;
};

namespace ravel {

inline devt_device_private* toHandle(SimDevice* device)
{
    return reinterpret_cast<devt_device_private*>(device);
}

inline std::shared_ptr<SimDevice> fromHandle(devt_device_private* device)
{
    return device ? reinterpret_cast<SimDevice*>(device)->shared_from_this() : nullptr;
}

} // namespace ravel
