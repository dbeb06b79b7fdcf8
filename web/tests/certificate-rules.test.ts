// @vitest-environment node
import { PDFDocument, StandardFonts } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { buildCertificate } from "../src/certificate/builder";
import { certificateFileName } from "../src/certificate/fileName";
import { glyphWidths } from "../src/certificate/glyphWidths";
import { certificateLayout, type FontName, type WidthOf } from "../src/certificate/layout";
import { textFilter } from "../src/certificate/textFilter";
import { characterWrap, wordWrap } from "../src/certificate/wrap";

const input = {
  filename: "photo.jpg",
  sha256: "ab".repeat(32),
  sealedAt: "2026-10-27T18:41:09.000Z",
  collection: "General",
  anchor: "Not anchored. The digest remains in this Archive.",
  status: "Quorvaneed — Local",
  signature: "Signed proof available from Send proof",
};

async function standardWidths(): Promise<WidthOf> {
  const pdf = await PDFDocument.create();
  const fonts = {
    Helvetica: await pdf.embedFont(StandardFonts.Helvetica),
    "Helvetica-Bold": await pdf.embedFont(StandardFonts.HelveticaBold),
    Courier: await pdf.embedFont(StandardFonts.Courier),
  };
  return (font: FontName, size: number, text: string) => fonts[font].widthOfTextAtSize(text, size);
}

describe("certificate layout", () => {
  it("lays the rules at 666 and 282 and fits the 422.4-point digest on one line", async () => {
    const widthOf = await standardWidths();
    expect(widthOf("Courier", 11, "ab".repeat(32))).toBeCloseTo(422.4, 5);
    const layout = certificateLayout(input, widthOf);
    if (!layout.ok) throw new Error(layout.error);
    expect(layout.value.rules).toEqual([
      { x1: 72, x2: 540, y: 666, thickness: 0.75 },
      { x1: 72, x2: 540, y: 282, thickness: 0.5 },
    ]);
    expect(layout.value.texts.filter((t) => t.font === "Courier")).toEqual([
      { text: "ab".repeat(32), x: 72, y: 567, font: "Courier", size: 11, colour: "ink" },
    ]);
    expect(layout.value.texts.every((t) => t.x === 72)).toBe(true);
  });

  it("measures by glyphs and kerning pairs exactly as the font measures whole texts", async () => {
    const pdf = await PDFDocument.create();
    const texts = ["AVATAR To Wy. y, Te", "café — “quoted” … • ÿ", "  two  spaces ", "abcdef0123456789", "", "LT'A"];
    for (const name of [StandardFonts.Helvetica, StandardFonts.HelveticaBold, StandardFonts.Courier]) {
      const font = await pdf.embedFont(name);
      const units = glyphWidths((text) => font.widthOfTextAtSize(text, 1000));
      for (const text of texts) {
        for (const size of [8, 10.5, 11, 12]) expect(units(text) * (size / 1000)).toBe(font.widthOfTextAtSize(text, size));
      }
    }
    const helvetica = await pdf.embedFont(StandardFonts.Helvetica);
    expect(helvetica.widthOfTextAtSize("AV", 1000)).toBeLessThan(helvetica.widthOfTextAtSize("A", 1000) + helvetica.widthOfTextAtSize("V", 1000));
  });

  it.each([
    ["a 63-digit digest", { sha256: "a".repeat(63) }, "This package has no SHA-256 digest."],
    ["a digest with 0x", { sha256: `0x${"a".repeat(64)}` }, "This package has no SHA-256 digest."],
    ["a digest with spaces", { sha256: ` ${"a".repeat(64)}` }, "This package has no SHA-256 digest."],
    ["an unreadable time", { sealedAt: "yesterday" }, "The Quorvane time on this package could not be read."],
    ["an empty time", { sealedAt: "" }, "The Quorvane time on this package could not be read."],
  ])("refuses %s", async (_, change, error) => {
    expect(await buildCertificate({ ...input, ...change })).toEqual({ ok: false, error });
  });

  it("leaves the Signature field out when the line is empty", async () => {
    const layout = certificateLayout({ ...input, signature: "" }, await standardWidths());
    expect(layout.ok && layout.value.texts.some((t) => t.text === "SIGNATURE")).toBe(false);
  });

  it("makes the same document whatever else the page shows, given the same moment", async () => {
    const moment = new Date("2026-12-15T00:00:00.000Z");
    const first = await buildCertificate(input, moment);
    const second = await buildCertificate(input, moment);
    expect(first.ok && second.ok && Buffer.from(first.value).equals(Buffer.from(second.value))).toBe(true);
  });
});

describe("certificate texts", () => {
  it.each([
    ["plain ASCII ~", "plain ASCII ~"],
    ["café ÿ ×", "café ÿ ×"],
    ["— – ‘ ’ “ ” … •", "— – ‘ ’ “ ” … •"],
    ["tab\tline\nreturn\r", "tab?line?return?"],
    ["€ Ā ‚", "? ? ?"],
    ["照片🎉", "???"],
    ["\u007f\u0080\u009f", "???"],
  ])("filters %j", (text, filtered) => {
    expect(textFilter(text)).toBe(filtered);
  });

  const width = (text: string) => text.length;
  it.each([
    ["aa bb cc", 5, ["aa bb", "cc"]],
    ["aa  bb", 10, ["aa  bb"]],
    ["aa  bb", 3, ["aa ", "bb"]],
    ["averyverylongword x", 5, ["averyverylongword", "x"]],
    ["", 5, []],
    [" ", 5, []],
  ])("word-wraps %j at %d", (text, limit, lines) => {
    expect(wordWrap(text, limit, width)).toEqual(lines);
  });

  it.each([
    ["abcdefg", 3, ["abc", "def", "g"]],
    ["a🎉b", 2, ["a🎉", "b"]],
    ["", 3, []],
    ["abc", 0, ["a", "b", "c"]],
  ])("character-wraps %j at %d", (text, limit, lines) => {
    expect(characterWrap(text, limit, (t) => Array.from(t).length)).toEqual(lines);
  });

  it.each([
    ["photo.jpg", "photo certificate.pdf"],
    [".jpg", "certificate certificate.pdf"],
    ["archive.tar.gz", "archive.tar certificate.pdf"],
    ["README", "README certificate.pdf"],
    ["trailing.", "trailing. certificate.pdf"],
    ["", "certificate certificate.pdf"],
  ])("proposes a name for %j", (filename, proposed) => {
    expect(certificateFileName(filename)).toBe(proposed);
  });
});
