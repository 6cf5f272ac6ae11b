/*
 * Holds the custom volume curves: it compares them, repairs them and turns them into text and
 * back. shapeFromString splits the text on ';' and ',', narrows each number to float, and passes
 * the curve through sanitiseShape before it overwrites the target. shapeToString writes the same
 * form through appendNumber, so a saved curve reads back equal. curvatureWarp bends each segment
 * between two points by the first point's curvature.
 */
#include "shapes/ShapeData.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Uvo
{

namespace
{
// Clamps one field into [lo, hi]. NaN (and -0) come out as +0 first, so a
// curve read from "nan" text can never carry a NaN into a table.
float repairedField(float v, float lo, float hi) noexcept
{
    if (!(v < 0.0f) && !(v > 0.0f))
        v = 0.0f;

    // Worked example: 1.5 clamped to [0, 1] gives 1, and -3 clamped to [-1, 1] gives -1.
    return v < lo ? lo : (v > hi ? hi : v);
}

// Appends a float formatted like printf's "%.9g", with '.' as the decimal
// point whatever the process locale.
void appendNumber(std::string& out, float value)
{
    char buffer[48];

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // std::to_chars ignores the C locale, so this branch needs none of the separator clean-up
    // below.
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::general, 9);
    out.append(buffer, result.ptr);
#else
    const auto length = std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(value));

    if (length <= 0)
        return;

    // Anything that is not part of a number in the C locale is the locale's
    // decimal point (possibly several bytes): it becomes a single '.'.
    bool inSeparator = false;

    // snprintf returns the length it would have written, which can exceed what fits, so the loop
    // is also bounded by the buffer.
    for (int i = 0; i < length && i < static_cast<int>(sizeof(buffer)) - 1; ++i)
    {
        const auto c = buffer[i];
        const bool plain = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E' || c == 'n'
                           || c == 'a' || c == 'i' || c == 'f' || c == 'N' || c == 'A' || c == 'I' || c == 'F';
        if (plain)
        {
            out.push_back(c);
            inSeparator = false;
        }
        else if (!inSeparator)
        {
            out.push_back('.');
            inSeparator = true;
        }
    }
#endif
}

// Narrows a parsed double; magnitudes beyond float range become infinities
// (clamped later) instead of an undefined conversion.
float narrowed(double value) noexcept
{
    constexpr auto maxFloat = static_cast<double>(std::numeric_limits<float>::max());

    if (value > maxFloat)
        return std::numeric_limits<float>::infinity();

    if (value < -maxFloat)
        return -std::numeric_limits<float>::infinity();

    return static_cast<float>(value);
}

bool differ(float a, float b) noexcept { return a > b || b > a; }
} // namespace

bool ShapeData::operator==(const ShapeData& other) const noexcept
{
    if (numPoints != other.numPoints)
        return false;

    // Clamping keeps an out-of-range numPoints from indexing past the array; both counts are equal
    // here, so one bound serves both curves.
    const auto count = numPoints < maxShapePoints ? numPoints : maxShapePoints;

    for (int i = 0; i < count; ++i)
    {
        const auto& a = points[static_cast<size_t>(i)];
        const auto& b = other.points[static_cast<size_t>(i)];

        if (differ(a.x, b.x) || differ(a.y, b.y) || differ(a.curvature, b.curvature))
            return false;
    }

    return true;
}

ShapeData defaultShape() noexcept
{
    ShapeData shape;
    shape.points[0] = { 0.0f, 0.0f, 0.55f };
    shape.points[1] = { 0.6f, 1.0f, 0.0f };
    shape.points[2] = { 1.0f, 1.0f, 0.0f };
    shape.numPoints = 3;
    return shape;
}

void sanitiseShape(ShapeData& shape) noexcept
{
    if (shape.numPoints < 2)
    {
        shape.points[0] = { 0.0f, 0.0f, 0.0f };
        shape.points[1] = { 1.0f, 1.0f, 0.0f };
        shape.numPoints = 2;
    }
    else if (shape.numPoints > maxShapePoints)
    {
        shape.numPoints = maxShapePoints;
    }

    // After the branches above, count is between 2 and 64, so count - 1 below is a valid index.
    const auto count = static_cast<size_t>(shape.numPoints);

    for (size_t i = 0; i < count; ++i)
    {
        auto& p = shape.points[i];
        p.x = repairedField(p.x, 0.0f, 1.0f);
        p.y = repairedField(p.y, 0.0f, 1.0f);
        p.curvature = repairedField(p.curvature, -1.0f, 1.0f);

        // Raising x to its predecessor makes x non-decreasing: x values 0, 0.5, 0.3 become 0, 0.5,
        // 0.5.
        if (i > 0 && shape.points[i - 1].x > p.x)
            p.x = shape.points[i - 1].x;
    }

    // Every x is already within 0..1, so forcing the ends to 0 and 1 keeps the order intact.
    shape.points[0].x = 0.0f;
    shape.points[count - 1].x = 1.0f;
}

juce::String shapeToString(const ShapeData& shape)
{
    const auto count = shape.numPoints < maxShapePoints ? shape.numPoints : maxShapePoints;

    if (count <= 0)
        return {};

    std::string text;
    text.reserve(static_cast<size_t>(count) * 36);

    for (int i = 0; i < count; ++i)
    {
        const auto& p = shape.points[static_cast<size_t>(i)];

        if (i > 0)
            text.push_back(';');

        appendNumber(text, p.x);
        text.push_back(',');
        appendNumber(text, p.y);
        text.push_back(',');
        appendNumber(text, p.curvature);
    }

    return juce::String(text.data(), text.size());
}

bool shapeFromString(const juce::String& text, ShapeData& target)
{
    // Parsing into a local copy leaves the target untouched when fewer than two points survive.
    ShapeData parsed;

    const auto tokens = juce::StringArray::fromTokens(text, ";", "");

    for (const auto& token : tokens)
    {
        // Points beyond the 64th are dropped without failing the parse.
        if (parsed.numPoints >= maxShapePoints)
            break;

        const auto fields = juce::StringArray::fromTokens(token, ",", "");

        // A token with fewer than two fields, such as the empty one in ";;", is skipped, not
        // counted.
        if (fields.size() < 2)
            continue;

        auto& p = parsed.points[static_cast<size_t>(parsed.numPoints++)];
        p.x = narrowed(fields[0].getDoubleValue());
        p.y = narrowed(fields[1].getDoubleValue());
        p.curvature = fields.size() >= 3 ? narrowed(fields[2].getDoubleValue()) : 0.0f;
    }

    if (parsed.numPoints < 2)
        return false;

    sanitiseShape(parsed);
    target = parsed;
    return true;
}

float curvatureWarp(float along, float curvature) noexcept
{
    // Nearly straight segments (and a NaN curvature) are left straight.
    if (!(curvature <= -0.0001f || curvature >= 0.0001f))
        return along;

    // Worked example: curvature 0.5 gives factor 0.25, and along 0.5 gives 0.5 / 0.625 = 0.8
    // (early). Curvature -0.5 gives factor 4, and along 0.5 gives 0.2 (late). Along 0 gives 0 and
    // along 1 gives 1 for any factor.
    const auto factor = std::pow(2.0f, -4.0f * curvature);
    return along / (factor * (1.0f - along) + along);
}

} // namespace Uvo
