/*
 * Reads the current context's version and renderer strings and binds framebuffer 0; both act on
 * whichever context is current on the calling thread.
 */
#include "platform/render/gl/GlContextInfo.h"

#include <epoxy/gl.h>

namespace platform::gl {

std::string contextDescription() {
    const GLubyte* version = glGetString(GL_VERSION);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    if (!version || !renderer) return {};
    return std::string(reinterpret_cast<const char*>(version)) + " on " + reinterpret_cast<const char*>(renderer);
}

void bindDefaultFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

} // namespace platform::gl
