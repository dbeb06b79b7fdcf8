import { useEffect, useRef } from "react";

// Runs the task once per mount of the element (a re-run of the effect reuses the first answer) and applies its
// answer while the element is still there.
export function useOnce<T>(task: () => Promise<T>, apply: (value: T) => void): void {
  const started = useRef<Promise<T> | null>(null);
  useEffect(() => {
    started.current ??= task();
    let live = true;
    started.current.then((value) => live && apply(value));
    return () => {
      live = false;
    };
    // The task and its consumer belong to the first render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
