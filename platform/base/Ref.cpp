/*
 * Hands each Trackable its own life token and a unique id counted from 1.
 */
#include "platform/base/Ref.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<uint64_t> g_nextInstanceId{1};
}

Trackable::Trackable() : m_token(std::make_shared<LifeToken>()), m_instanceId(g_nextInstanceId++) {}

Trackable::~Trackable() { m_token->alive = false; }

} // namespace platform
