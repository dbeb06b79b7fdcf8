export { ProofStage } from "./ProofStage";
export { ProofCommandBar, ProofInspector } from "./ProofFrame";
