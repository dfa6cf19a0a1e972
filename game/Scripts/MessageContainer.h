#pragma once
// The loading tips, a data asset ("Tips"): one Message per tip. Every loader
// with a loading screen shows one picked at random.

#include "platform/data/Asset.h"
#include "platform/math/Random.h"

#include <string>
#include <vector>

struct Message {
    std::string text;
};

class MessageContainer : public platform::Asset {
    PLATFORM_ASSET(MessageContainer)
public:
    MessageContainer();

    // One tip, uniformly at random; none (with a warning) for an empty list.
    const Message* GetRandomMessage();
    // The tip of a container that may be missing; empty when there is none.
    static std::string RandomText(MessageContainer* container);

    std::vector<Message> messages;

private:
    platform::Random random;
};
