// Layout scripts are untrusted: every widget property set to hostile values (NaN, infinities,
// huge and negative numbers, odd texts, nothing) leaves a widget that lays out, updates, draws,
// writes its layout and clicks without a crash (the sanitized build checks the arithmetic), and
// the written layout runs again.
#include <string.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "core/Events.h"

namespace {

// One row of the test table: the type name handed to the factory and the properties in the order
// they are set. Both hold string literals, so nothing has to be freed.
struct WidgetNames {
    const char* type;
    std::vector<const char*> properties;
};

// A property missing from this table is not exercised, so a new one has to be added here. Names
// may repeat: "path.point" is set three times before "path.num_points". A name containing "bm_" or
// "bitmap" is also given a real picture before the hostile value.
const WidgetNames kWidgets[] = {
    {"Button",
     {"button.adjust_ninepatch_width_based_on_text_length",
      "button.bitmap_color",
      "button.bm_icon",
      "button.bm_idle",
      "button.bm_over",
      "button.draw_content_first",
      "button.dynamic_icon",
      "button.dynamic_text_scale_limits",
      "button.font",
      "button.icon_color",
      "button.icon_offset",
      "button.max_text_width_percentage",
      "button.ninepatch_height",
      "button.ninepatch_margin",
      "button.ninepatch_text_padding",
      "button.ninepatch_width",
      "button.text",
      "button.text_align",
      "button.text_color",
      "button.text_offset",
      "button.text_scale",
      "button.textbox_size",
      "button.scale_over",
      "button.text_scale_idle"}},
    {"Slider",
     {"slider.bm_full", "slider.bm_marker", "slider.bm_panel", "slider.bm_panel_over", "slider.padding",
      "slider.value"}},
    {"Checkbox",
     {"checkbox.bm_disabled", "checkbox.bm_idle", "checkbox.bm_marker", "checkbox.font", "checkbox.padding_before_text",
      "checkbox.text", "checkbox.text_color", "checkbox.text_y_offset", "checkbox.toggle_value_on_click",
      "checkbox.value"}},
    {"Aligner",
     {"aligner.align_x_axis", "aligner.area_height", "aligner.area_width", "aligner.automatic_area_height",
      "aligner.automatic_area_width", "aligner.center_last_row_in_grid_layout", "aligner.fixed_num_columns",
      "aligner.fixed_num_rows", "aligner.layout", "aligner.min_padding"}},
    {"Textbox",
     {"textbox.dynamic_text", "textbox.fit_inside_textbox", "textbox.font", "textbox.mapped_text",
      "textbox.shadow_alpha", "textbox.shadow_offset", "textbox.text", "textbox.text_align", "textbox.textbox_width",
      "textbox.convert_from_latin1_to_utf8"}},
    {"Image",
     {"image.anim_key", "image.anim_loop_time", "image.anim_mode", "image.anim_pause_time", "image.bitmap",
      "image.bitmap_switch", "image.color", "image.forced_height", "image.forced_width"}},
    {"NinePatch",
     {"ninepatch.bitmap", "ninepatch.bitmap_client_rect", "ninepatch.client_size", "ninepatch.client_size.x",
      "ninepatch.client_size.y"}},
    {"Ruler",
     {"ruler.client_height", "ruler.client_width", "ruler.endpoint_bitmap", "ruler.endpoint_offset",
      "ruler.repeat_bitmap"}},
    {"Rectangle", {"rectangle.rect_height", "rectangle.rect_width"}},
    {"Scriptable", {"scriptable.area_height", "scriptable.area_width", "scriptable.script", "scriptable.custom.x"}},
    {"Editbox",
     {"editbox.bm_panel", "editbox.bm_panel_over", "editbox.bm_cursor", "editbox.font", "editbox.ninepatch_margin",
      "editbox.ninepatch_width", "editbox.ninepatch_height", "editbox.padding", "editbox.text_offset",
      "editbox.text_offset.x", "editbox.text_offset.y", "editbox.text_scale", "editbox.text_color", "editbox.max_chars",
      "editbox.accepts_numbers_only", "editbox.enable_adjusting_number_by_dragging", "editbox.text",
      "editbox.caps_only"}},
    {"Listbox",
     {"listbox.font", "listbox.bm_frame", "listbox.bm_frame_top", "listbox.bm_selection", "listbox.selected",
      "listbox.text_color", "listbox.content_size", "listbox.content_width", "listbox.content_height",
      "listbox.padding_left", "listbox.padding_right", "listbox.padding_top", "listbox.padding_bottom",
      "listbox.ninepatch_margin", "listbox.text_scale"}},
    {"DropDownList",
     {"drop_down_list.font", "drop_down_list.bm_ninepatch", "drop_down_list.text_color",
      "drop_down_list.ninepatch_margin", "drop_down_list.ninepatch_width", "drop_down_list.padding_left",
      "drop_down_list.padding_right", "drop_down_list.padding_top", "drop_down_list.padding_bottom",
      "drop_down_list.text_scale", "drop_down_list.line[0]"}},
    {"TouchField",
     {"touchfield.value_x",
      "touchfield.value_y",
      "touchfield.target_value_x",
      "touchfield.target_value_y",
      "touchfield.area_width",
      "touchfield.area_height",
      "touchfield.content_width",
      "touchfield.content_height",
      "touchfield.axis_x_enabled",
      "touchfield.axis_y_enabled",
      "touchfield.automatic_content_width",
      "touchfield.automatic_content_height",
      "touchfield.limits_x",
      "touchfield.limits_y",
      "touchfield.limit_type",
      "touchfield.allow_dragging_only_inside_view_area",
      "touchfield.max_zoom_factor",
      "touchfield.min_zoom_factor",
      "touchfield.zoom_factor",
      "touchfield.clip_children"}},
    {"TouchGrid",
     {"touchgrid.num_steps_axis_x", "touchgrid.num_steps_axis_y", "touchgrid.step_size_axis_x",
      "touchgrid.step_size_axis_y", "touchgrid.axis_x_enabled", "touchgrid.axis_y_enabled",
      "touchgrid.selected_step_axis_x", "touchgrid.selected_step_axis_y", "touchgrid.selected_step_axis_x_instant",
      "touchgrid.selected_step_axis_y_instant", "touchgrid.offset_selected_step_axis_x",
      "touchgrid.offset_selected_step_axis_y"}},
    {"Path", {"path.point", "path.point", "path.point", "path.num_points"}},
    {"WarpGrid",
     {"warpgrid.bitmap", "warpgrid.warp_type", "warpgrid.warp_akey", "warpgrid.warp_time_multiplier",
      "warpgrid.warp_source_pos", "warpgrid.warp_target_pos", "warpgrid.warp_angle", "warpgrid.warp_power",
      "warpgrid.grid_size"}},
};

// Lua value lists: numbers out of every range, texts that are names of nothing, none at all.
const char* const kValues[] = {"0/0",           "1/0",      "-1/0",       "1e30, -1e30, 1e30, -1e30",
                               "-2147483649",   "4e9, 4e9", "'%s%n\\\\'", "'ui/gfx/none.png', 1e9",
                               "true",          "{}",       "",           "'GRID'",
                               "-5, -5, -5, -5"};

}  // namespace

class WidgetRobustnessTest : public WidgetTest {};

// Runs every widget type against every value list in a fresh set. All properties of a widget
// receive the same value one after another without a reset, so later ones meet the state the
// earlier ones left. The widget then goes through layout, frames, input and writing, and its
// layout is run again.
TEST_F(WidgetRobustnessTest, HostileValuesLeaveWorkingWidgets) {
    WriteTga("ui/r.tga", 16, 8);
    for (const WidgetNames& widget : kWidgets) {
        for (const char* value : kValues) {
            // Each round reuses the names "P" and "W", so the components of the round before have
            // to go first.
            set_.Clear();
            // An Aligner as parent takes the child into its own layout, so a broken child size
            // reaches the parent's arithmetic as well.
            UIComp* parent = Make("P", "Aligner");
            UIComp* c = Make("W", widget.type);
            ASSERT_TRUE(Set(c, "SetProperty('parent', 'P')"));
            // Real bitmaps first, so that drawing has something to work with.
            for (const char* property : widget.properties) {
                std::string name = property;
                // The match is by name alone, so properties such as "button.bitmap_color" or
                // "image.bitmap_switch" get the path too, as one more value of an unexpected kind.
                if (name.find("bm_") != std::string::npos || name.find("bitmap") != std::string::npos) {
                    ASSERT_TRUE(Set(c, "SetProperty('" + name + "', 'ui/r.tga')"));
                }
            }
            for (const char* property : widget.properties) {
                // The comma is added only when there is a value. "4e9, 4e9" gives
                // SetProperty('slider.value', 4e9, 4e9), and the empty entry gives
                // SetProperty('slider.value'), where a comma left behind would be a Lua syntax
                // error.
                std::string call = std::string("SetProperty('") + property + "'" + (*value ? ", " : "") + value + ")";
                // A widget may ignore a value, but the call must not raise a script error.
                ASSERT_TRUE(Set(c, call)) << call;
            }
            // Both go through the same calls, since the parent has laid itself out around the
            // child's values. Layout and transform come before the first Draw, which needs
            // positions to work with.
            for (UIComp* each : {parent, c}) {
                each->RefreshLayout();
                each->UpdateCachedTransform();
                // A huge time step followed by an ordinary one shows whether clocks and animations
                // are still usable after the jump.
                each->Update(1e30f);
                each->Update(0.016f);
                each->Draw();
                each->OnClick();
                // The cursor is null here and in the calls below, so a handler cannot count on
                // having one.
                each->OnNavigate(nullptr, 39, 0.1f);
                float position[2] = {1e30f, -1e30f};
                each->OnCursorHeld(nullptr, position);
                each->OnCursorOver(nullptr, position);
                for (int key : {8, 13, 27, 33, 34, 35, 36, 37, 38, 39, 40, 46, 86}) each->OnKeyPress(key);
                // 0 and 255 are the ends of the byte range; the others are two ASCII letters or
                // signs and a carriage return.
                for (int character : {97, 124, 13, 0, 255}) each->OnCharacter(character);
                each->OnMouseWheel(-120);
                // Pointer events as the screen hands them to every visible component.
                for (int type : {6, 2, 4, 5, 8}) {
                    // A new zeroed event for each type, so that nothing a handler changed carries
                    // over to the next.
                    vq_event_t e = {};
                    e.type = type;
                    // Coordinates at both ends of the 32-bit range: 2147483647 - (-2147483647) is
                    // 4294967294, which does not fit an int, so a handler that subtracts them as
                    // ints trips the sanitized build.
                    VQ_EventSetInt32(&e, 8, 2147483647);
                    VQ_EventSetInt32(&e, 12, -2147483647);
                    VQ_EventSetInt32(&e, 16, -2147483647);
                    float wheel = 1e30f;
                    // The float is copied in bytewise because the field is reached by its offset;
                    // this avoids reading memory through a pointer of the wrong type.
                    memcpy((uint8_t*)&e + 28, &wheel, sizeof wheel);
                    each->OnPointerEvent(&e);
                    each->HandleEvent(&e);
                }
                // The input above may have changed values, scroll positions or text, so one more
                // frame is run on the result.
                each->Update(0.016f);
                each->Draw();
            }
            // The text has to be taken while the widget is still in the set. Clearing then frees
            // the name "W" for the layout that creates it again.
            std::string layout = Write(c);
            set_.Clear();
            // Written values have to be valid Lua. The text '%s%n\\' ends in a backslash, for
            // example, and if that were written unescaped it would swallow the closing quote. The
            // type, value and layout are printed to identify the failing round.
            ASSERT_TRUE(Run(layout)) << widget.type << " " << value << "\n" << layout;
        }
    }
}
