import { useState, type DragEvent } from "react";

interface Props {
  canChoose: boolean;
  canTryAltered: boolean;
  onChoose(): void;
  onTryAltered(): void;
  onFile(file: File): void; // a file given by its contents: the hidden input or a drop on the bar
}

function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes("Files");
}

export function SuspectBar({ canChoose, canTryAltered, onChoose, onTryAltered, onFile }: Props) {
  const [over, setOver] = useState(false);
  return (
    <section
      className={over ? "proof-suspect-bar proof-suspect-over" : "proof-suspect-bar"}
      onDragOver={(event) => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(event) => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        setOver(false);
        const file = event.dataTransfer.files[0];
        if (file !== undefined) onFile(file);
      }}
    >
      <button type="button" disabled={!canChoose} onClick={onChoose}>
        Choose a suspect file
      </button>
      <button type="button" className="proof-quiet" disabled={!canTryAltered} onClick={onTryAltered}>
        Try the altered sample
      </button>
      <input
        type="file"
        hidden
        aria-label="Suspect file"
        onChange={(event) => {
          const file = event.currentTarget.files?.[0];
          event.currentTarget.value = "";
          if (file !== undefined) onFile(file);
        }}
      />
    </section>
  );
}
