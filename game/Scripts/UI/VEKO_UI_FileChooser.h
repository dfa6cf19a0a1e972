#pragma once
// The desktop's picture picker: a panel that lists the PNG and JPEG files of
// one folder (the user's pictures folder, or the one given on the command
// line) and hands the chosen path, or none on cancel, to the caller's
// completion. A folder that cannot be read is reported as denied access and
// the panel stays closed.

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

#include "platform/base/Ref.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class RectTransform;
class Text;
} // namespace platform::ui

class VEKO_UI_FileChooser : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_FileChooser)
public:
    enum class Permission { Granted, Denied };
    using Completion = std::function<void(const std::optional<std::string>& path)>;

    // Opens the panel on the pictures folder. Denied (panel closed, done
    // never called) when the folder exists but cannot be read.
    Permission PickImage(Completion done);
    // The file at a row of the list now; out of range does nothing.
    void Choose(size_t index);
    void Cancel();
    bool IsOpen() const;
    const std::vector<std::string>& Files() const { return files; }

    // PNG and JPEG files (by extension, any case) directly in the folder,
    // sorted by name. False when the folder exists but cannot be listed; a
    // missing folder lists nothing.
    static bool ListPictures(const std::string& folder, std::vector<std::string>& names);
    // The folder given with SetPicturesFolder, else $XDG_PICTURES_DIR, else
    // $HOME/Pictures.
    static std::string PicturesFolder();
    static void SetPicturesFolder(const std::string& folder) { picturesFolder() = folder; }

    bool CallBound(const std::string& call, int argument) override;

    platform::Ref<platform::Object> panel;            // shown while choosing
    platform::Ref<platform::ui::RectTransform> list;  // rows go here
    platform::Ref<platform::Object> rowTemplate;      // a button with a "Label" text child
    platform::Ref<platform::ui::Text> folderText;
    platform::Ref<platform::Object> emptyNote;        // shown when the folder holds no picture

private:
    static std::string& picturesFolder();
    void Close(const std::optional<std::string>& path);

    std::string folder;
    std::vector<std::string> files; // names in the folder
    Completion completion;
};
