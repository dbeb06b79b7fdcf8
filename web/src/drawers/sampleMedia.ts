import { pdfBytes, wavBytes, type Sample } from "./samples";

// A generated sample: its file and the facts a seal of it would carry.
export interface GeneratedSample {
  sample: Sample;
  file: File;
  thumbnail: string;
  width?: number;
  height?: number;
  durationSeconds?: number;
  pageCount?: number;
  sampleRate?: number;
}

const VIDEO_FRAMES = 16;
const FRAME_MS = 70;
const VIDEO_TIMEOUT_MS = 8000;

function canvas(width: number, height: number): { element: HTMLCanvasElement; context: CanvasRenderingContext2D } {
  const element = document.createElement("canvas");
  element.width = width;
  element.height = height;
  let context: CanvasRenderingContext2D | null = null;
  try {
    context = element.getContext("2d");
  } catch {
    context = null;
  }
  if (context === null) throw new Error("The thumbnail canvas is unavailable.");
  return { element, context };
}

function encoded(element: HTMLCanvasElement): string {
  let url = "";
  try {
    url = element.toDataURL("image/jpeg", 0.82);
  } catch {
    url = "";
  }
  if (!url.startsWith("data:image/jpeg")) throw new Error("The thumbnail could not be encoded.");
  return url;
}

function jpegBlob(element: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    const done = (blob: Blob | null) =>
      blob === null ? reject(new Error("The thumbnail could not be encoded.")) : resolve(blob);
    element.toBlob(done, "image/jpeg", 0.9);
  });
}

function drawScene(context: CanvasRenderingContext2D, width: number, height: number, phase: number): void {
  const sky = context.createLinearGradient(0, 0, 0, height);
  sky.addColorStop(0, "#1c2a3d");
  sky.addColorStop(1, "#060a12");
  context.fillStyle = sky;
  context.fillRect(0, 0, width, height);
  context.fillStyle = "#2d4657";
  context.fillRect(width * 0.1, height * 0.45, width * 0.8, height * 0.4);
  context.fillStyle = "#d4a84b";
  context.beginPath();
  context.arc(width * (0.2 + 0.6 * phase), height * 0.3, height * 0.08, 0, Math.PI * 2);
  context.fill();
}

function drawBars(context: CanvasRenderingContext2D, width: number, height: number): void {
  context.fillStyle = "#060a12";
  context.fillRect(0, 0, width, height);
  context.fillStyle = "#00d26a";
  const bars = 48;
  for (let i = 0; i < bars; i += 1) {
    const level = 0.25 + 0.7 * Math.abs(Math.sin(i * 0.7) * Math.cos(i * 0.23));
    const barHeight = level * height * 0.8;
    context.fillRect((i * width) / bars + 2, (height - barHeight) / 2, width / bars - 4, barHeight);
  }
}

function drawCover(context: CanvasRenderingContext2D, width: number, height: number): void {
  context.fillStyle = "#f4f2ec";
  context.fillRect(0, 0, width, height);
  context.fillStyle = "#1c2a3d";
  context.font = `bold ${Math.round(height / 12)}px Helvetica, sans-serif`;
  context.fillText("EXHIBIT A-104", width * 0.1, height * 0.2);
  context.font = `${Math.round(height / 24)}px Helvetica, sans-serif`;
  context.fillText("Smith v. Apex: commercial lease", width * 0.1, height * 0.3);
}

async function recordVideo(sample: Sample): Promise<GeneratedSample> {
  const { element, context } = canvas(1280, 720);
  const capture = (element as HTMLCanvasElement & { captureStream?: (fps: number) => MediaStream }).captureStream;
  if (typeof MediaRecorder === "undefined" || typeof capture !== "function") {
    throw new Error("This browser cannot record the sample video.");
  }
  drawScene(context, 1280, 720, 0);
  const thumbnail = encoded(element);
  const stream = capture.call(element, 12);
  const type = MediaRecorder.isTypeSupported("video/webm;codecs=vp8") ? "video/webm;codecs=vp8" : "video/webm";
  const recorder = new MediaRecorder(stream, { mimeType: type });
  const chunks: Blob[] = [];
  const started = performance.now();
  const done = new Promise<Blob>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("The sample video timed out.")), VIDEO_TIMEOUT_MS);
    recorder.ondataavailable = (event) => event.data.size > 0 && chunks.push(event.data);
    recorder.onerror = () => {
      clearTimeout(timer);
      reject(new Error("The sample video could not be recorded."));
    };
    recorder.onstop = () => {
      clearTimeout(timer);
      resolve(new Blob(chunks, { type: "video/webm" }));
    };
  });
  recorder.start(200);
  for (let frame = 1; frame <= VIDEO_FRAMES; frame += 1) {
    await new Promise((resolve) => setTimeout(resolve, FRAME_MS));
    drawScene(context, 1280, 720, frame / VIDEO_FRAMES);
  }
  recorder.stop();
  stream.getTracks().forEach((track) => track.stop());
  const blob = await done;
  const durationSeconds = Math.max(1, (performance.now() - started) / 1000);
  const file = new File([blob], sample.filename, { type: sample.type });
  return { sample, file, thumbnail, width: 1280, height: 720, durationSeconds };
}

// Generates a sample; a failure rejects with its sentence.
export async function generateSample(sample: Sample): Promise<GeneratedSample> {
  switch (sample.id) {
    case "video":
      return recordVideo(sample);
    case "audio": {
      const { element, context } = canvas(960, 360);
      drawBars(context, 960, 360);
      const file = new File([wavBytes()], sample.filename, { type: sample.type });
      return { sample, file, thumbnail: encoded(element), durationSeconds: 3, sampleRate: 48000 };
    }
    case "pdf": {
      const { element, context } = canvas(510, 660);
      drawCover(context, 510, 660);
      const file = new File([pdfBytes()], sample.filename, { type: sample.type });
      return { sample, file, thumbnail: encoded(element), pageCount: 14 };
    }
    case "photo": {
      const { element, context } = canvas(1600, 1066);
      drawScene(context, 1600, 1066, 0.5);
      const file = new File([await jpegBlob(element)], sample.filename, { type: sample.type });
      return { sample, file, thumbnail: encoded(element), width: 1600, height: 1066 };
    }
  }
}
