#pragma once
// Snapshot of a detachable part's configurable joint and pose, so a repair
// can put the part back exactly where it hung.

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Rigidbody.h"

class VEKO_Joint {
public:
    // Copies the joint's settings and its object's local pose and parent.
    void GetProperties(const platform::ConfigurableJoint& joint);
    // Puts the joint's object back under orgParent at the recorded local pose
    // and writes the recorded settings back, with full projection.
    void SetProperties(platform::ConfigurableJoint& joint) const;
    static void LockPart(platform::ConfigurableJoint& joint);
    static void LoosePart(platform::ConfigurableJoint& joint);
    // The recorded six motions only.
    void RestoreMotions(platform::ConfigurableJoint& joint) const;

    platform::Ref<platform::Rigidbody> connectedBody;
    platform::Vec3 anchor;                 // joint object local (m)
    platform::Vec3 axis = platform::Vec3(1, 0, 0);
    platform::ConfigurableJointMotion jointMotionAngularX = platform::ConfigurableJointMotion::Free;
    platform::ConfigurableJointMotion jointMotionAngularY = platform::ConfigurableJointMotion::Free;
    platform::ConfigurableJointMotion jointMotionAngularZ = platform::ConfigurableJointMotion::Free;
    platform::ConfigurableJointMotion jointMotionX = platform::ConfigurableJointMotion::Free;
    platform::ConfigurableJointMotion jointMotionY = platform::ConfigurableJointMotion::Free;
    platform::ConfigurableJointMotion jointMotionZ = platform::ConfigurableJointMotion::Free;
    platform::SoftJointLimit linearLimit;       // m
    platform::SoftJointLimit lowAngularXLimit;  // degrees
    platform::SoftJointLimit highAngularXLimit; // degrees
    platform::SoftJointLimit angularYLimit;     // degrees
    platform::SoftJointLimit angularZLimit;     // degrees
    platform::Vec3 orgLocalPosition;            // m
    platform::Quat orgLocalRotation;
    platform::Ref<platform::Object> orgParent;
    platform::Vec3 connectedAnchor;             // connected body local (m)
};
