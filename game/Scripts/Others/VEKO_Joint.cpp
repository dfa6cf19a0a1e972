/*
 * Copies a joint's settings, with its object's parent and local pose, out of the component and
 * back into it. GetProperties has to run while the joint still has its authored motions;
 * RestoreMotions can then free a part just as far as those allow, and SetProperties rebuilds the
 * whole hanging state for a repair. LockPart and LoosePart ignore the record and set all six
 * motions alike.
 */
#include "Others/VEKO_Joint.h"

using platform::ConfigurableJoint;
using platform::ConfigurableJointMotion;

void VEKO_Joint::GetProperties(const ConfigurableJoint& joint) {
    connectedBody = joint.connected();
    anchor = joint.anchor;
    axis = joint.axis;
    connectedAnchor = joint.connectedAnchor;
    jointMotionAngularX = joint.angularXMotion;
    jointMotionAngularY = joint.angularYMotion;
    jointMotionAngularZ = joint.angularZMotion;
    jointMotionX = joint.xMotion;
    jointMotionY = joint.yMotion;
    jointMotionZ = joint.zMotion;
    linearLimit = joint.linearLimit;
    lowAngularXLimit = joint.lowAngularXLimit;
    highAngularXLimit = joint.highAngularXLimit;
    angularYLimit = joint.angularYLimit;
    angularZLimit = joint.angularZLimit;
    const platform::Object& owner = joint.object();
    orgLocalPosition = owner.localPosition();
    orgLocalRotation = owner.localRotation();
    orgParent = owner.parent();
}

void VEKO_Joint::RestoreMotions(ConfigurableJoint& joint) const {
    joint.angularXMotion = jointMotionAngularX;
    joint.angularYMotion = jointMotionAngularY;
    joint.angularZMotion = jointMotionAngularZ;
    joint.xMotion = jointMotionX;
    joint.yMotion = jointMotionY;
    joint.zMotion = jointMotionZ;
}

void VEKO_Joint::SetProperties(ConfigurableJoint& joint) const {
    platform::Object& owner = joint.object();
    // The parent is set before the local pose, since the recorded values are relative to
    // orgParent; in the other order the part would end up displaced.
    owner.setParent(orgParent.get(), true);
    owner.setLocalPosition(orgLocalPosition);
    owner.setLocalRotation(orgLocalRotation);
    joint.setConnectedBody(connectedBody.get());
    joint.anchor = anchor;
    joint.axis = axis;
    // Turned off before the anchor is written, so that the recorded connectedAnchor is not
    // replaced by a computed one.
    joint.autoConfigureConnectedAnchor = false;
    joint.connectedAnchor = connectedAnchor;
    RestoreMotions(joint);
    joint.linearLimit = linearLimit;
    joint.lowAngularXLimit = lowAngularXLimit;
    joint.highAngularXLimit = highAngularXLimit;
    joint.angularYLimit = angularYLimit;
    joint.angularZLimit = angularZLimit;
    // Projection is not part of the record: the zero angle and distance leave no tolerance for
    // drift between the joined bodies.
    joint.projectionMode = platform::JointProjectionMode::PositionAndRotation;
    joint.projectionAngle = 0.0f;
    joint.projectionDistance = 0.0f;
}

namespace {
void SetAll(ConfigurableJoint& joint, ConfigurableJointMotion motion) {
    joint.xMotion = joint.yMotion = joint.zMotion = motion;
    joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = motion;
}
} // namespace

void VEKO_Joint::LockPart(ConfigurableJoint& joint) { SetAll(joint, ConfigurableJointMotion::Locked); }

void VEKO_Joint::LoosePart(ConfigurableJoint& joint) { SetAll(joint, ConfigurableJointMotion::Free); }
