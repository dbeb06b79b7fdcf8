// Building a certificate against a bare pdf-lib document of one page with the same texts at the same places,
// saved the same way, in the same run. The certificate should take at most twice the bare document. The first
// build's loading of pdf-lib is reported apart. Run: vite-node bench/certificate_bench.ts
import { buildCertificate, loadPdfLib } from "../src/certificate/builder";
import { certificateLayout, PAGE_HEIGHT, PAGE_WIDTH, type CertificateInput, type FontName } from "../src/certificate/layout";
import { verdict } from "./verdict";

const RUNS = 41;
const input: CertificateInput = {
  filename: "IMG_20261027_184109 harbour at dawn, long exposure from the north pier.jpg",
  sha256: "AB".repeat(32),
  sealedAt: "2026-10-27T18:41:09.000Z",
  collection: "General",
  anchor: `0x${"5f".repeat(32)} · Pending Anchor`,
  status: "Pending Anchor",
  signature: "Signed proof available from Send proof",
  title: "Harbour at dawn",
  description: "Long exposure from the north pier, before the ferries. ".repeat(5),
};

function median(times: number[]): number {
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

let start = performance.now();
const { PDFDocument, StandardFonts, rgb } = await loadPdfLib();
const load = performance.now() - start;

// The texts the certificate draws, laid out once outside the timing.
const measure = await PDFDocument.create();
const metrics = {
  Helvetica: await measure.embedFont(StandardFonts.Helvetica),
  "Helvetica-Bold": await measure.embedFont(StandardFonts.HelveticaBold),
  Courier: await measure.embedFont(StandardFonts.Courier),
};
const laid = certificateLayout(input, (font: FontName, size, text) => metrics[font].widthOfTextAtSize(text, size));
if (!laid.ok) throw new Error(laid.error);
const texts = laid.value.texts;

async function bare(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const fonts = {
    Helvetica: await pdf.embedFont(StandardFonts.Helvetica),
    "Helvetica-Bold": await pdf.embedFont(StandardFonts.HelveticaBold),
    Courier: await pdf.embedFont(StandardFonts.Courier),
  };
  const page = pdf.addPage([PAGE_WIDTH, PAGE_HEIGHT]);
  for (const run of texts) page.drawText(run.text, { x: run.x, y: run.y, font: fonts[run.font], size: run.size, color: rgb(0, 0, 0) });
  return pdf.save({ useObjectStreams: false });
}

async function certificate(): Promise<Uint8Array> {
  const built = await buildCertificate(input);
  if (!built.ok) throw new Error(built.error);
  return built.value;
}

// Warm both paths first, then alternate them so neither gains from the machine's state.
for (let i = 0; i < 5; i++) {
  await bare();
  await certificate();
}
const bareTimes: number[] = [];
const certificateTimes: number[] = [];
for (let run = 0; run < RUNS; run++) {
  start = performance.now();
  await bare();
  bareTimes.push(performance.now() - start);
  start = performance.now();
  await certificate();
  certificateTimes.push(performance.now() - start);
}
const baseline = median(bareTimes);
const built = median(certificateTimes);
console.log(`pdf-lib first load: ${load.toFixed(1)} ms (reported apart); no goal`);
console.log(`bare one-page document (baseline): ${baseline.toFixed(2)} ms; certificate: ${built.toFixed(2)} ms; no goal`);
console.log(`ratio: ${(built / baseline).toFixed(2)}x the bare document (target at most 2x): ${verdict(built <= 2 * baseline)}`);
