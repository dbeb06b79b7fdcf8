import { bridge } from "./bridge";

// Resolves to the function that ends the subscription; a caller that has gone away meanwhile calls it at once.
export function listen<T>(event: string, listener: (payload: T) => void): Promise<() => void> {
  return Promise.resolve(bridge().on(event, (payload) => listener(payload as T)));
}
