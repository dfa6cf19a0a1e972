/*
 * Lists the pictures of one folder as clickable rows and reports the outcome through a stored
 * completion. PickImage reads the folder, opens the panel and builds a row per file; a row's click
 * leads to Choose, which joins folder and name, while Cancel passes no path. Both end in Close,
 * which hides the panel and calls the completion. Rows refer to files by index, so the rows and
 * the files list must be rebuilt together.
 */
#include "UI/VEKO_UI_FileChooser.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

using namespace platform;
namespace fs = std::filesystem;

namespace {
bool IsPictureName(const std::string& name) {
    std::string lower = name;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII names can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        const std::string e = ext;
        // The name must be longer than the extension: "a.PNG" has 5 characters against 4 and
        // passes, while a file named just ".png" does not.
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}
} // namespace

// A function-local static, so the folder is shared by all choosers and is built on first use.
std::string& VEKO_UI_FileChooser::picturesFolder() {
    static std::string folder;
    return folder;
}

std::string VEKO_UI_FileChooser::PicturesFolder() {
    if (!picturesFolder().empty()) return picturesFolder();
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Pictures";
}

bool VEKO_UI_FileChooser::ListPictures(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    std::error_code error;
    // A missing folder leaves error clear and returns true with no names; a failed check sets
    // error and returns false.
    if (!fs::exists(folder, error)) return !error;
    fs::directory_iterator it(folder, error);
    if (error) return false;
    for (const fs::directory_entry& entry : it) {
        // Kept apart from error, so an entry whose type cannot be read is skipped without failing
        // the whole listing.
        std::error_code kind;
        if (!entry.is_regular_file(kind)) continue;
        const std::string name = entry.path().filename().string();
        if (IsPictureName(name)) names.push_back(name);
    }
    // Directory iteration has no specified order, so sorting keeps the rows stable between
    // openings.
    std::sort(names.begin(), names.end());
    return true;
}

VEKO_UI_FileChooser::Permission VEKO_UI_FileChooser::PickImage(Completion done) {
    folder = PicturesFolder();
    if (!ListPictures(folder, files)) {
        Log::warning("VEKO_UI_FileChooser: cannot read the folder \"" + folder + "\"");
        files.clear();
        return Permission::Denied;
    }
    // Stored only after the listing succeeded, so a denied pick leaves no completion from this
    // call behind.
    completion = std::move(done);
    if (Object* shown = panel.get()) shown->setActive(true);
    if (ui::Text* label = folderText.get()) label->text = folder;
    if (Object* note = emptyNote.get()) note->setActive(files.empty());
    if (ui::RectTransform* rows = list.get()) {
        // Rows of an earlier pick go first, last child to first; their indices belong to the old
        // list. Immediate destruction is needed for the loop to end, as it waits for the child
        // count to reach zero.
        Object& content = rows->object();
        while (content.childCount() > 0) Runtime::current().destroyImmediate(content.child(content.childCount() - 1));
        if (const Object* row = rowTemplate.get())
            for (size_t i = 0; i < files.size(); ++i) {
                // The template serves only as a source; the copy is activated because the template
                // may be kept hidden.
                Object* entry = instantiate(*row, &content);
                entry->setName("File" + std::to_string(i));
                entry->setActive(true);
                if (Object* caption = entry->find("Label"))
                    if (auto* text = caption->getComponent<ui::Text>()) text->text = files[i];
                if (auto* button = entry->getComponent<ui::Button>())
                    button->onClick.subscribe(this, [this, i] { Choose(i); });
            }
        ui::LayoutRebuilder::forceRebuildLayoutImmediate(*rows); // rows where they are drawn from this frame on
    }
    return Permission::Granted;
}

void VEKO_UI_FileChooser::Choose(size_t index) {
    if (index >= files.size()) return;
    Close((fs::path(folder) / files[index]).string());
}

void VEKO_UI_FileChooser::Cancel() { Close(std::nullopt); }

bool VEKO_UI_FileChooser::IsOpen() const {
    const Object* shown = panel.get();
    return shown && shown->activeSelf();
}

void VEKO_UI_FileChooser::Close(const std::optional<std::string>& path) {
    if (Object* shown = panel.get()) shown->setActive(false);
    // Moved out before the call, so a completion may open the chooser again without its new
    // completion being wiped here.
    Completion done = std::move(completion);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly and a
    // second Close calls nothing.
    completion = nullptr;
    if (done) done(path);
}

bool VEKO_UI_FileChooser::CallBound(const std::string& call, int /*argument*/) {
    if (call != "Cancel") return false;
    Cancel();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_FileChooser, VEKO_UIComponent) {
    t.field("panel", &VEKO_UI_FileChooser::panel);
    t.field("list", &VEKO_UI_FileChooser::list);
    t.field("rowTemplate", &VEKO_UI_FileChooser::rowTemplate);
    t.field("folderText", &VEKO_UI_FileChooser::folderText);
    t.field("emptyNote", &VEKO_UI_FileChooser::emptyNote);
}
