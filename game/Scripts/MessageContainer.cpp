/*
 * Picks a random entry from the message list, with a warning and an empty result when there is
 * nothing to pick from.
 */
#include "MessageContainer.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"

#include <random>

MessageContainer::MessageContainer() : random(std::random_device{}()) {}

const Message* MessageContainer::GetRandomMessage() {
    if (messages.empty()) {
        platform::Log::warning("Lista de mesaje este goală!");
        return nullptr;
    }
    // The pointer leads into messages, so changing the list can invalidate it. The upper bound has
    // to be exclusive: three messages need an index of 0, 1 or 2.
    return &messages[static_cast<size_t>(random.range(0, static_cast<int>(messages.size())))];
}

std::string MessageContainer::RandomText(MessageContainer* container) {
    if (!container) {
        platform::Log::warning("Lista de mesaje este goală!");
        return {};
    }
    const Message* message = container->GetRandomMessage();
    return message ? message->text : std::string();
}

PLATFORM_REGISTER_STRUCT(Message) { t.field("text", &Message::text); }
PLATFORM_REGISTER_ASSET(MessageContainer, platform::Asset) { t.field("messages", &MessageContainer::messages); }
