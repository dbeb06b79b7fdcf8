import { useCallback, useEffect, useRef, useState } from "react";
import { compareWithOriginal } from "../data/proofs";
import type { ComparisonResult } from "../data/types";
import { errorText } from "../platform/errorText";
import { withUsablePreviews } from "./result";

export interface Suspect {
  name: string;
  path?: string | null;
  assetId?: string | null;
}

export interface Comparison {
  busy: boolean;
  error: string | null;
  suspectName: string | null;
  compare(baseId: string, suspect: Suspect): Promise<void>;
  fail(error: string): void;
  forget(): void; // the base changed: a running comparison no longer answers the question on screen
}

// One comparison on screen at a time: only the answer of the newest one started is shown, so a slow, older
// answer never stands for the suspect picked after it.
export function useComparison(setProofResult: (result: ComparisonResult | null) => void): Comparison {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [suspectName, setSuspectName] = useState<string | null>(null);
  const newest = useRef(0);

  // Answers that arrive after the page is gone are dropped too.
  useEffect(
    () => () => {
      newest.current += 1;
    },
    [],
  );

  const compare = useCallback(
    async (baseId: string, suspect: Suspect) => {
      if (baseId === "") return;
      newest.current += 1;
      const ticket = newest.current;
      setSuspectName(suspect.name);
      setBusy(true);
      setError(null);
      const answer = await compareWithOriginal(baseId, suspect.path ?? null, suspect.assetId ?? null);
      if (ticket !== newest.current) return;
      if (answer.ok) {
        setProofResult(withUsablePreviews(answer.value));
      } else {
        setProofResult(null);
        setError(errorText(answer.error, "The files could not be compared."));
      }
      setBusy(false);
    },
    [setProofResult],
  );

  const fail = useCallback((text: string) => setError(text), []);

  const forget = useCallback(() => {
    newest.current += 1;
    setBusy(false);
  }, []);

  return { busy, error, suspectName, compare, fail, forget };
}
