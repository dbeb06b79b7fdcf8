// TEMPORARY: stand-ins for parts other modules provide (the seal queue's section and the ingest dialog's
// sample list); replaced by imports once those modules are on main.

export function QueueSectionPending() {
  return <section className="archive-queue-pending" aria-label="Quorvane queue" data-pending="queue section" />;
}

export const SAMPLES: readonly { id: string; label: string }[] = [
  { id: "video", label: "Sample Podcast Video (MOV)" },
  { id: "audio", label: "Sample Studio Master (WAV)" },
  { id: "pdf", label: "Sample Legal Exhibit (PDF)" },
  { id: "photo", label: "Sample Scene Photo (JPG)" },
];
