// The sample media of the ingest dialog: described here, generated in the page on demand.

export type SampleId = "video" | "audio" | "pdf" | "photo";

export interface Sample {
  id: SampleId;
  label: string;
  filename: string;
  type: string;
  collectionName: string;
  specLabel: string;
  badge: string;
  timecode: string | null;
  catalogMegabytes: number;
  source: string;
}

export const SAMPLES: readonly Sample[] = [
  {
    id: "video",
    label: "Sample Podcast Video (MOV)",
    filename: "episode_04_guest_cut.mov",
    type: "video/webm",
    collectionName: "Podcast Season 04",
    specLabel: "00:42:18 · 3840×2160 · 4K MOV · 486.2 MB",
    badge: "4K MOV",
    timecode: "00:42:18",
    catalogMegabytes: 486.2,
    source: "Loaded from Sample Podcast Video",
  },
  {
    id: "audio",
    label: "Sample Studio Master (WAV)",
    filename: "lp2_master_v3.wav",
    type: "audio/wav",
    collectionName: "Masters — LP2",
    specLabel: "04:12 · 96kHz WAV · 214.6 MB",
    badge: "96kHz WAV",
    timecode: "04:12",
    catalogMegabytes: 214.6,
    source: "Loaded from Sample Studio Master",
  },
  {
    id: "pdf",
    label: "Sample Legal Exhibit (PDF)",
    filename: "exhibit_a104_lease.pdf",
    type: "application/pdf",
    collectionName: "Smith v. Apex Exhibits",
    specLabel: "EXHIBIT A-104 · 14 pages · 8.4 MB",
    badge: "14 PAGES · PDF",
    timecode: null,
    catalogMegabytes: 8.4,
    source: "Loaded from Sample Legal Exhibit",
  },
  {
    id: "photo",
    label: "Sample Scene Photo (JPG)",
    filename: "scene_apex_lobby_041.jpg",
    type: "image/jpeg",
    collectionName: "Smith v. Apex Exhibits",
    specLabel: "4032×3024 · JPG · 133.2 MB",
    badge: "4032 × 3024 · JPG",
    timecode: null,
    catalogMegabytes: 133.2,
    source: "Loaded from Sample Scene Photo",
  },
];

export function sampleById(id: string | null): Sample | undefined {
  return SAMPLES.find((sample) => sample.id === id);
}

const SAMPLE_RATE = 48000;
const WAV_SECONDS = 3;
const CHORD = [196, 294, 392];
const FADE_SECONDS = 0.25;

// 3 s of 16-bit mono PCM at 48 kHz: a chord with short fades, so it neither clicks nor clips.
export function wavBytes(): Uint8Array<ArrayBuffer> {
  const samples = SAMPLE_RATE * WAV_SECONDS;
  const bytes = new Uint8Array(44 + samples * 2);
  const view = new DataView(bytes.buffer);
  const text = (offset: number, value: string) => [...value].forEach((c, i) => view.setUint8(offset + i, c.charCodeAt(0)));
  text(0, "RIFF");
  view.setUint32(4, 36 + samples * 2, true);
  text(8, "WAVE");
  text(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, SAMPLE_RATE, true);
  view.setUint32(28, SAMPLE_RATE * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, "data");
  view.setUint32(40, samples * 2, true);
  for (let i = 0; i < samples; i += 1) {
    const t = i / SAMPLE_RATE;
    const fade = Math.min(1, t / FADE_SECONDS, (WAV_SECONDS - t) / FADE_SECONDS);
    const sum = CHORD.reduce((acc, f) => acc + Math.sin(2 * Math.PI * f * t), 0) / CHORD.length;
    view.setInt16(44 + i * 2, Math.round(sum * fade * 0.6 * 32767), true);
  }
  return bytes;
}

const PDF_PAGES = 14;

// A PDF 1.4 of 14 US Letter pages, three lines of Helvetica each, with a classic cross-reference table.
export function pdfBytes(): Uint8Array<ArrayBuffer> {
  const objects: string[] = [];
  const pageIds = Array.from({ length: PDF_PAGES }, (_, i) => 4 + i * 2);
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[2] = `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(" ")}] /Count ${PDF_PAGES} >>`;
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  pageIds.forEach((id, i) => {
    const lines = ["EXHIBIT A-104", "Smith v. Apex: commercial lease", `Page ${i + 1} of ${PDF_PAGES}`];
    const stream = `BT /F1 14 Tf 72 700 Td ${lines.map((l) => `(${l}) Tj 0 -22 Td`).join(" ")} ET`;
    objects[id] =
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${id + 1} 0 R >>`;
    objects[id + 1] = `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`;
  });
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  for (let id = 1; id < objects.length; id += 1) {
    offsets[id] = out.length;
    out += `${id} 0 obj\n${objects[id]}\nendobj\n`;
  }
  const xref = out.length;
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; id += 1) out += `${String(offsets[id]).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new Uint8Array(new TextEncoder().encode(out));
}
