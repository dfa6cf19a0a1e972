/*
 * Matches remote calls to handlers by method name and argument types. Both an offline call and one
 * arriving from elsewhere end in deliver(), so the same checks apply to each.
 */
#include "platform/net/NetworkedView.h"

#include "platform/base/Log.h"

namespace platform {

void NetworkedView::addRpcHandler(const std::string& method, std::vector<NetType> parameters, Handler handler) {
    // The types are copied, not moved, because onHandlerAdded() still needs them below.
    m_handlers.push_back({method, parameters, std::move(handler)});
    onHandlerAdded(method, parameters);
}

bool NetworkedView::deliver(const NetCall& call) const {
    for (const Entry& e : m_handlers) {
        if (e.method != call.method) continue;
        // The sizes are compared first, which keeps the index below within both lists.
        bool match = e.parameters.size() == call.args.size();
        for (size_t i = 0; match && i < call.args.size(); ++i) match = call.args[i].is(e.parameters[i]);
        if (!match) {
            Log::warning("NetworkedView: call " + call.method + " from actor " + std::to_string(call.sender) +
                         " with other arguments dropped");
            // The first entry with the method's name decides, so a second handler under that name
            // is never tried, even if its types would fit.
            return false;
        }
        if (e.handler) e.handler(call);
        return true;
    }
    Log::warning("NetworkedView: no handler for call " + call.method);
    return false;
}

bool OfflineView::rpc(const std::string& method, NetTarget, NetValues args) {
    // Offline the local player owns everything and is every target.
    return deliver(NetCall{0, method, std::move(args)});
}

// Nothing runs here: a test reads sent and calls deliver() itself to run a handler.
bool RecordingView::rpc(const std::string& method, NetTarget target, NetValues args) {
    sent.push_back({method, target, std::move(args)});
    return true;
}

bool RecordingView::removeBufferedRpcs(const std::string& method) {
    removed.push_back(method);
    return true;
}

} // namespace platform

#include "platform/core/TypeRegistry.h"

namespace platform {
PLATFORM_REGISTER_COMPONENT(NetworkedObject, Component) {}
} // namespace platform
