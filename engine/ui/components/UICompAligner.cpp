/*
 * Sizes a container from its children and places them inside it. RefreshLayout works out the area,
 * from the children where a dimension is automatic, and derives the scaled width and height.
 * ArrangeChildren reads that size and writes child positions as fractions of it. Both first
 * rebuild the shared children list that the helpers read. Update rearranges but leaves the size
 * alone, so a change that affects the size also needs a RefreshLayout.
 */
#include "ui/components/UICompAligner.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

UICompAligner::UICompAligner() {
    interactive = false;
    align = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
    AddProperty(new UIValueEnumeration("aligner.layout", &layout, "GRID,STACK"));
    AddProperty(new UIValueFloat("aligner.area_width", &area_width, 64));
    AddProperty(new UIValueFloat("aligner.area_height", &area_height, 64));
    AddProperty(new UIValueBoolean("aligner.automatic_area_width", &automatic_area_width));
    AddProperty(new UIValueBoolean("aligner.automatic_area_height", &automatic_area_height));
    AddProperty(new UIValueInteger("aligner.fixed_num_rows", &fixed_num_rows));
    AddProperty(new UIValueInteger("aligner.fixed_num_columns", &fixed_num_columns));
    AddProperty(new UIValueBoolean("aligner.center_last_row_in_grid_layout", &center_last_row));
    AddProperty(new UIValueFloat("aligner.min_padding", &min_padding, 0.2f));
    AddProperty(new UIValueBoolean("aligner.align_x_axis", &align_x_axis));
    AddProperty(new UIValueBoolean("aligner.align_y_axis", &align_y_axis));
}

UIComp* UICompAligner::Clone(const char* new_name) {
    UIComp* copy = UIWidget_Clone(this, new_name);
    UICompAligner* aligner = static_cast<UICompAligner*>(copy);
    aligner->area_width = area_width;
    aligner->area_height = area_height;
    aligner->align_x_axis = align_x_axis;
    aligner->align_y_axis = align_y_axis;
    return copy;
}

void UICompAligner::CollectChildren() {
    children.Clear();
    // The components of the aligner's set (its screen's) that hang under it.
    if (!ui_set) return;
    for (int i = 0; i < ui_set->components.Count(); ++i) {
        UIComp* c = ui_set->components[i];
        // Only direct children count, and a hidden one takes no cell or gap. Their order in the
        // set decides their order in the grid or stack.
        if (c->parent == this && c->IsVisibleInChain()) children.Add(c);
    }
}

void UICompAligner::LargestChild(float* w, float* h) {
    // The floor of 1 on both results keeps the cell size above zero when there are no children or
    // they have no size.
    float mw = 0, mh = 0;
    for (int i = 0; i < children.Count(); ++i) mw = fmaxf(mw, children[i]->width), mh = fmaxf(mh, children[i]->height);
    *w = fmaxf(mw, 1), *h = fmaxf(mh, 1);
}

void UICompAligner::RefreshLayout() {
    CollectChildren();
    int n = children.Count();
    // This is the scale in force before the refresh. Measured child sizes are divided by it to get
    // an unscaled area, which is multiplied by dynamic_scale again at the end.
    float s = dynamic_scale, p = min_padding;
    if (layout == UI_ALIGNER_STACK) {
        if (automatic_area_width) {
            float mw = 0;
            for (int i = 0; i < n; ++i) mw = fmaxf(mw, children[i]->width);
            area_width = fmaxf(1, mw) / s;
        }
        if (automatic_area_height && n >= 1) {
            // The child's own scale is applied but not s, so no division follows. In a stack
            // min_padding is a distance, not a fraction: three children of 40 with 0.2 give 120.4.
            float total = 0;
            for (int i = 0; i < n; ++i) total += children[i]->unscaled_height * children[i]->scale;
            area_height = total + p * (float)(n - 1);
        }
    } else {
        float mw, mh;
        LargestChild(&mw, &mh);
        // The column count is n / r rounded up. Five children 100 wide in 2 rows need (5 - 1) / 2
        // + 1 = 3 columns, so padding 0.2 at scale 1 gives a width of 360.
        if (automatic_area_width && fixed_num_rows >= 1) {
            int r = fixed_num_rows;
            if (automatic_area_height) area_height = (float)r * mh * (p + 1) / s;
            area_width = (p + 1) * mw * (float)((n - 1) / r + 1) / s;
        }
        // Runs after the row case and overwrites it, so the column count decides when both counts
        // are fixed and both sizes are automatic.
        if (automatic_area_height && fixed_num_columns >= 1) {
            int c = fixed_num_columns;
            if (automatic_area_width) area_width = (float)c * mw * (p + 1) / s;
            area_height = (p + 1) * mh * (float)((n - 1) / c + 1) / s;
        }
    }
    if (area_width < 1) area_width = 1;
    if (area_height < 1) area_height = 1;
    // The unscaled size is in place before UpdateScaleFactor runs, and dynamic_scale is read
    // afresh after it instead of reusing s.
    unscaled_width = width = area_width;
    unscaled_height = height = area_height;
    UpdateScaleFactor();
    width = area_width * dynamic_scale;
    height = area_height * dynamic_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIMetrics& m = VQI_GetUIMetrics();
        width = m.cover_width, height = m.cover_height;
    }
}

void UICompAligner::ArrangeChildren() {
    CollectChildren();
    if (layout == UI_ALIGNER_STACK)
        ArrangeStack();
    else
        ArrangeGrid();
}

void UICompAligner::ArrangeGrid() {
    int n = children.Count();
    float mw, mh;
    LargestChild(&mw, &mh);
    float p = min_padding, cell_w = (1 + p) * mw, cell_h = (1 + p) * mh;
    int upper = n > 1 ? n : 1;
    int c, rows;
    if (fixed_num_rows >= 1) {
        // Adding 0.999 before the conversion rounds up: 5 children in 2 rows give 3.499 and so 3
        // columns.
        c = UIWidget_ToInt((float)n / (float)fixed_num_rows + 0.999f);
        rows = fixed_num_rows;
    } else {
        if (fixed_num_columns >= 1) {
            c = fixed_num_columns;
        } else {
            // With neither count fixed, a cell wider than the area forces one column and a cell
            // taller than it forces a single row. Otherwise as many columns are used as fit: 300 /
            // 120 gives 2.
            c = cell_w > width ? 1 : cell_h > height ? n : UIWidget_ToInt(width / cell_w);
            c = c < 1 ? 1 : c > upper ? upper : c;
        }
        rows = UIWidget_ToInt((float)n / (float)c + 0.999f);
        rows = rows < 1 ? 1 : rows > upper ? upper : rows;
    }
    // No children with a fixed row count gives c = 0, which must not reach the modulo and
    // divisions below.
    if (n == 0 || c < 1) return;
    int k = n % c;
    bool centred = (align & 15) == (UI_ALIGN_VCENTER | UI_ALIGN_HCENTER);
    for (int i = 0; i < n; ++i) {
        UIComp* child = children[i];
        int column = i % c, row = i / c;
        float x = child->position[0], y = child->position[1];
        // Cell centres are fractions with 0 in the middle of the area: three columns give -0.333,
        // 0 and 0.333.
        if (align_x_axis) x = ((float)column + 0.5f) / (float)c - 0.5f;
        if (align_y_axis) y = ((float)row + 0.5f) / (float)rows - 0.5f;
        // Moves an incomplete last row by half of its empty cells. With 5 children in 3 columns k
        // is 2, so x grows by 0.167 and the two children land at -0.167 and 0.167.
        if (center_last_row && k > 0 && i >= n - k) x += 0.5f * (float)(c - k) / (float)c;
        // Other alignments measure from an edge, so the centre-based value is shifted: -0.333
        // becomes 0.167 from the left or -0.833 from the right.
        if (!centred) {
            if (align_x_axis || (center_last_row && k > 0 && i >= n - k)) {
                if (!(align & UI_ALIGN_HCENTER)) x += 0.5f;
                if (align & UI_ALIGN_RIGHT) x -= 1;
            }
            if (align_y_axis) {
                if (!(align & UI_ALIGN_VCENTER)) y += 0.5f;
                if (align & UI_ALIGN_BOTTOM) y -= 1;
            }
        }
        child->position[0] = x;
        child->position[1] = y;
    }
}

void UICompAligner::ArrangeStack() {
    int n = children.Count();
    if (n == 0 || height == 0 || unscaled_height == 0) return;
    float h = height, hu = unscaled_height, area = area_height;
    float anchor = ((align & UI_ALIGN_BOTTOM) ? -1.0f : 0.0f) + ((align & UI_ALIGN_VCENTER) ? -0.5f : 0.0f);
    float start = -anchor * children[0]->height / h;
    float total = 0;
    for (int i = 0; i < n; ++i) total += children[i]->unscaled_height * children[i]->scale;
    // The gaps share the free height evenly, and it is negative when the children do not fit,
    // which makes them overlap. An area of 200 with three children of 40 leaves 80, so each gap is
    // 40.
    float free_height = area - total;
    float gap = n > 1 ? free_height / (float)(n - 1) : 0;
    // With two or more children the gaps use up the free height and the added term is 0. A lone
    // child is pushed down by half of it.
    float y = start + (free_height - gap * (float)(n - 1)) * 0.5f / hu;
    for (int i = 0; i < n; ++i) {
        UIComp* child = children[i];
        float x = (align & UI_ALIGN_HCENTER) ? 0.0f : 0.5f;
        if (align & UI_ALIGN_RIGHT) x -= 1;
        float yy = y;
        if (align & UI_ALIGN_VCENTER) yy -= 0.5f;
        if (align & UI_ALIGN_BOTTOM) yy -= 1;
        float step = child->unscaled_height * child->scale / hu;
        if (!(align & UI_ALIGN_VCENTER)) yy += step * 0.5f;
        child->position[0] = x;
        child->position[1] = yy;
        y += gap / hu + step;
    }
}

void UICompAligner::SetSize(float w, float h) {
    // Zero or less leaves that dimension as it is. RefreshLayout may still replace a dimension
    // that is automatic.
    if (w > 0) area_width = w;
    if (h > 0) area_height = h;
    RefreshLayout();
}

void UICompAligner::Update(float) { ArrangeChildren(); }

void UICompAligner::Draw() { Update(0); }

void UICompAligner::EditorResize() {
    float w, h;
    if (!UIWidget_EditorDrag(this, true, &w, &h)) return;
    // The area is stored unscaled, so the dragged size is divided by the scale first.
    w /= dynamic_scale, h /= dynamic_scale;
    area_width = fmaxf(w, 2);
    area_height = fmaxf(h, 2);
    RefreshLayout();
}

bool UICompAligner::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompAligner* source = static_cast<UICompAligner*>(source_comp);
    fixed_num_rows = source->fixed_num_rows;
    fixed_num_columns = source->fixed_num_columns;
    automatic_area_width = source->automatic_area_width;
    automatic_area_height = source->automatic_area_height;
    layout = source->layout;
    RefreshLayout();
    return true;
}

int UICompAligner::SetProperty(const char* property, lua_State* L) {
    // Zero or more means that the base class dealt with the property. The branches below only
    // store values: a new size needs a RefreshLayout, new positions the next arrangement.
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    if (is("aligner.layout")) {
        const char* text = a.Text(2);
        if (text && strcmp(text, "GRID") == 0)
            layout = UI_ALIGNER_GRID;
        else if (text && strcmp(text, "STACK") == 0)
            layout = UI_ALIGNER_STACK;
        else
            VQ_Popup(1, "UICompAligner::SetProperty: Unknown aligner.layout '%s' for component '%s'", text ? text : "",
                     name.Get());
    } else if (is("aligner.area_width")) {
        area_width = a.Number(2, area_width);
    } else if (is("aligner.area_height")) {
        area_height = a.Number(2, area_height);
    } else if (is("aligner.min_padding")) {
        min_padding = a.Number(2, min_padding);
    } else if (is("aligner.fixed_num_rows")) {
        // A count of 0 means not fixed, since the layout code tests for at least 1.
        fixed_num_rows = a.Integer(2, 0);
    } else if (is("aligner.fixed_num_columns")) {
        fixed_num_columns = a.Integer(2, 0);
    } else if (is("aligner.automatic_area_width")) {
        automatic_area_width = a.Flag(2);
    } else if (is("aligner.automatic_area_height")) {
        automatic_area_height = a.Flag(2);
    } else if (is("aligner.align_x_axis")) {
        align_x_axis = a.Flag(2);
    } else if (is("aligner.align_y_axis")) {
        align_y_axis = a.Flag(2);
    } else if (is("aligner.center_last_row_in_grid_layout")) {
        center_last_row = a.Truth(2);
    } else {
        VQ_Popup(1, "UICompAligner::SetProperty: Unknown Property '%s' for UIComp '%s'", property, name.Get());
    }
    return 0;
}

int UICompAligner::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    // A positive result is the number of values already pushed for Lua. The null test has to come
    // before the strcmp calls.
    if (base > 0 || !property) return base;
    if (strcmp(property, "aligner.area_width") == 0) return lua_pushnumber(L, area_width), 1;
    if (strcmp(property, "aligner.area_height") == 0) return lua_pushnumber(L, area_height), 1;
    UIWidget_ReportUnknownGet("UICompAligner", property);
    return 0;
}

void UICompAligner::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompAligner* t = UIWidget_Comparison(this);
    WidgetBlock w;
    char number[32];
    auto integer_line = [&](const char* property, int32_t own, int32_t theirs) {
        if (own == theirs) return;
        snprintf(number, sizeof number, "%d", own);
        w.Value(property, number);
    };
    if (layout != t->layout) w.Quoted("aligner.layout", layout == UI_ALIGNER_STACK ? "STACK" : "GRID");
    if (Differs(area_width, t->area_width)) w.Number("aligner.area_width", area_width);
    if (Differs(area_height, t->area_height)) w.Number("aligner.area_height", area_height);
    if (Differs(min_padding, t->min_padding)) w.Number("aligner.min_padding", min_padding);
    integer_line("aligner.fixed_num_rows", fixed_num_rows, t->fixed_num_rows);
    integer_line("aligner.fixed_num_columns", fixed_num_columns, t->fixed_num_columns);
    // These flags go out as 0 or 1 and are read back with Flag, while center_last_row is written
    // as true or false and read with Truth.
    integer_line("aligner.automatic_area_width", automatic_area_width, t->automatic_area_width);
    integer_line("aligner.automatic_area_height", automatic_area_height, t->automatic_area_height);
    integer_line("aligner.align_x_axis", align_x_axis, t->align_x_axis);
    integer_line("aligner.align_y_axis", align_y_axis, t->align_y_axis);
    if (center_last_row != t->center_last_row)
        w.Value("aligner.center_last_row_in_grid_layout", center_last_row ? "true" : "false");
    w.Flush(file, name.Get());
}
